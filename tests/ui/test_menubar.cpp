// The main menu bar and its pull-downs on the in-memory console: the bar's
// layout, moving, opening and leaving pull-downs, hotkeys, options, the
// close, hide and show requests, the enable masks of the program kinds,
// the colours, and the catalogue of the menu records.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "infotrace.h"
#include "platform/calltrace.h"
#include "screenfixture.h"
#include "shell/shell.h"
#include "ui/ui.h"

namespace {

// Keys of the scripts: characters as they are, these for the others.
enum ScriptKey : int {
    // The special keys start at 256, just above the range of a uint8_t, so they cannot collide
    // with a character such as 'e' in the same key list. Everything below goes to the console as a
    // plain character.
    kEsc = 256,
    kEnter,
    kLeft,
    kRight,
    kUp,
    kDown,
    kAltD,
    kAltO,
    kF5,
};

// The tests share one pattern. They queue keys with press(), call mainMenu(kMenuRun), which reads
// them until something ends the run, and then compare the returned code, the console cells and the
// call trace. The menu records are global, so open windows and current items carry over from one
// run to the next within a test.
class MenuBar : public testing_support::ScreenFixture {
protected:
    // The bar's requests for the information pages show in the trace.
    void SetUp() override {
        ScreenFixture::SetUp();
        testing_support::traceInfoWindowRequests();
    }

    // Only queues the keys; the following menu run reads them. A script must therefore come before
    // its run and hold a key that ends it: an item with a command, an Alt hotkey, or Esc on the
    // bar.
    void press(std::initializer_list<int> keys) {
        for (int k : keys) {
            switch (k) {
                case kEsc: console.scriptKey(27, 1); break;
                case kEnter: console.scriptKey(13, 28); break;
                case kLeft: console.scriptKey(0, 75, false, false, false, true); break;
                case kRight: console.scriptKey(0, 77, false, false, false, true); break;
                case kUp: console.scriptKey(0, 72, false, false, false, true); break;
                case kDown: console.scriptKey(0, 80, false, false, false, true); break;
                case kAltD: console.scriptKey('d', 0, true); break;
                case kAltO: console.scriptKey('o', 0, true); break;
                case kF5: console.scriptKey(0, 63); break;
                default: console.scriptKey(static_cast<uint8_t>(k)); break;
            }
        }
    }

    // Selects program kind 2, whose bar shows "FS-Project" and hides "ST-Project". The global and
    // the item masks are set together, so both tell of the same kind. "ST-Project" keeps index 1
    // although hidden, so "Off-line" remains item 2.
    void failSafe() {
        g_programKind = 2;
        applyProgramKind(2);
    }

    // The column must lie within the row, as substr throws beyond its end. A length that runs past
    // the end gives a shorter string, which then fails the comparison.
    std::string text(int16_t column, int16_t row, size_t length) {
        return console.rowText(row).substr(static_cast<size_t>(column), length);
    }
    // The first screen row that holds the text, -1 when none does.
    int rowWith(const std::string& wanted) {
        // Searches from the top, so a text that stands in several rows gives the uppermost one.
        // The wanted text has to be unique on the screen for the row to mean anything.
        for (int16_t y = 0; y < console.rows(); ++y)
            if (console.rowText(y).find(wanted) != std::string::npos) return y;
        return -1;
    }
    std::vector<std::string> settingsInfoCalls() {
        std::vector<std::string> calls;
        // rfind with position 0 is a prefix test. The entries keep the order of the trace, so the
        // tests can check the sequence of the page requests as well as their number.
        for (const std::string& entry : trace())
            if (entry.rfind("showSettingsInfo", 0) == 0) calls.push_back(entry);
        return calls;
    }
    // Every menu closed and on its first item again.
    void resetMenus() {
        // Two requests are needed because closing all leaves the bar itself standing; the second
        // one then closes the bar as the innermost window. Without the reset of the current items,
        // a case would start on the item that the case before it chose.
        mainMenu(kMenuCloseAll);
        mainMenu(kMenuCloseInnermost);
        for (int r = 0; r < kMainMenuRecords; ++r) mainMenuTable[r]->current = 0;
    }
    // One digit for each item from first to last, both included. State 2 is the chosen option,
    // drawn with " + ", state 1 one that is not chosen, drawn with " - ", and 0 an item that is no
    // option.
    std::string optionStates(int record, int first, int last) {
        std::string states;
        for (int i = first; i <= last; ++i)
            states += static_cast<char>('0' + mainMenuTable[record]->items[i].optionState);
        return states;
    }
};

// The five shown texts take 10 + 8 + 13 + 7 + 4 = 42 of the 80 columns. The remaining 38 are
// shared among four gaps of 9, and the 2 left over stay blank at the right edge. So "Off-line"
// starts at 10 + 9 = 19 and "Documentation" at 19 + 8 + 9 = 36. "ST-Project" is as long as
// "FS-Project", so both kinds give the same columns.
TEST_F(MenuBar, BarItemsSpreadOverTheTopLine) {
    struct Case {
        uint16_t kind;
        const char* project;
    } cases[] = {{2, "FS-Project"}, {3, "ST-Project"}};
    for (const Case& c : cases) {
        g_programKind = c.kind;
        applyProgramKind(c.kind);
        // Esc on the bar ends the run with -1 but leaves the bar on the screen, so the layout can
        // be read afterwards.
        press({kEsc});
        EXPECT_EQ(mainMenu(kMenuRun), -1);
        EXPECT_EQ(text(0, 0, 10), c.project);
        EXPECT_EQ(text(19, 0, 8), "Off-line");
        EXPECT_EQ(text(36, 0, 13), "Documentation");
        EXPECT_EQ(text(58, 0, 7), "On-line");
        EXPECT_EQ(text(74, 0, 4), "Exit");
        EXPECT_EQ(text(78, 0, 2), "  ");
    }
    // The selected first item and its hotkey letter, a plain item with its
    // letter: the bar's colours.
    EXPECT_EQ(console.cellAt(0, 0).attr, g_colorMainMenuActive);
    // Column 3 is the P of the selected item. A hotkey letter has the colour opposite to its item:
    // passive in the selected item, active in a plain one.
    EXPECT_EQ(console.cellAt(3, 0).attr, g_colorMainMenuPassive);
    EXPECT_EQ(console.cellAt(19, 0).attr, g_colorMainMenuPassive);
    EXPECT_EQ(console.cellAt(24, 0).attr, g_colorMainMenuActive);  // the i of Off-line
    EXPECT_EQ(console.cellAt(18, 0).attr, g_colorMainMenuPassive);
}

// Hotkeys match in either case: 'e' chooses "Exit", whose letter is E. An Alt hotkey ends the run
// with 1280 plus the capital letter, so Alt+D gives 1280 + 68 = 1348 and Alt+O gives 1280 + 79 =
// 1359. Hidden items do not answer: 'f' in the project pull-down reaches "Default settings" past
// three hidden items with the letter F.
TEST_F(MenuBar, KeysChooseCommands) {
    failSafe();
    struct Case {
        const char* what;
        std::initializer_list<int> keys;
        int16_t result;
    } cases[] = {
        {"a hotkey letter on the bar acts at once", {'e'}, 99},
        {"a plain bar item", {'o'}, 71},
        {"Left wraps round the bar", {kLeft, kEnter}, 99},
        {"Up wraps round a pull-down", {'i', kUp, kEnter}, 12},
        {"Down wraps round a pull-down", {'i', kUp, kDown, kDown, kEnter}, 32},
        {"an Alt hotkey inside a pull-down", {'i', kAltD}, 1348},
        {"an Alt hotkey on the bar", {kAltO}, 1359},
        {"a pull-down of a pull-down", {'P', 'f', '2'}, 311},
        {"Esc leaves only the innermost pull-down", {'P', 'f', kEsc, 'd'}, 21},
        {"Right in a nested pull-down moves the bar on", {'P', 'f', kRight, 'L', 'O'}, 13},
        {"Esc on the bar", {kEsc}, -1},
        {"a key that is no hotkey does nothing", {'z', kF5, 'e'}, 99},
    };
    for (const Case& c : cases) {
        // Each case counts its arrow keys from the first item with nothing open. Without this, the
        // pull-downs of the previous case would still be open and take the first key.
        resetMenus();
        press(c.keys);
        EXPECT_EQ(mainMenu(kMenuRun), c.result) << c.what;
        // The run must have read its whole script. A key left in the queue would be read by the
        // next case and give it a wrong result.
        EXPECT_EQ(console.pendingEvents(), 0u) << c.what;
    }
}

// 'i' opens "Off-line", Right closes it and opens "Documentation", and there 'm' gives 59. The key
// goes to the open pull-down and not to the bar.
TEST_F(MenuBar, RightFromAnOpenPulldownOpensTheNeighbours) {
    failSafe();
    press({'i', kRight, 'm'});
    // The pull-down's frame begins at the column of its bar item, one row below the bar. Code 201
    // is the upper left corner of the frame, so the first item text stands at column 37, row 2.
    EXPECT_EQ(mainMenu(kMenuRun), 59);
    // Documentation's pull-down stands below its item; Off-line's is gone.
    EXPECT_EQ(console.cellAt(36, 1).ch, 201);
    EXPECT_EQ(text(37, 2, 18), "Print block in STL");
    EXPECT_EQ(console.cellAt(19, 1).ch, ' ');
    EXPECT_EQ(rowWith("Header editor"), -1);
    EXPECT_EQ(settingsInfoCalls(),
              (std::vector<std::string>{"showSettingsInfo 2", "showSettingsInfo 3"}));
}

TEST_F(MenuBar, AfterEscMovingAlongTheBarOpensNothing) {
    failSafe();
    // The first Esc closes the pull-down of "Off-line" and stays on the bar. Right then only moves
    // on to item 3, and so one more Esc is enough to end the run.
    press({'i', kEsc, kRight, kEsc});
    EXPECT_EQ(mainMenu(kMenuRun), -1);
    EXPECT_EQ(mainMenuTable[0]->current, 3);
    EXPECT_EQ(rowWith("Print block in STL"), -1);
    EXPECT_EQ(console.cellAt(36, 1).ch, ' ');
    // So has a function key.
    resetMenus();
    press({kF5, kRight, kEsc});
    EXPECT_EQ(mainMenu(kMenuRun), -1);
    // The index counts hidden items: Right from item 0 skips the hidden "ST-Project" and lands on
    // 2, not on 1.
    EXPECT_EQ(mainMenuTable[0]->current, 2);
    EXPECT_EQ(rowWith("Header editor"), -1);
    // Without either, moving opens the new item's pull-down at once.
    resetMenus();
    // Here the first Esc closes the pull-down that Right opened and the second leaves the bar.
    // With one Esc less the run would still wait for a key.
    press({kRight, kEsc, kEsc});
    EXPECT_EQ(mainMenu(kMenuRun), -1);
    EXPECT_EQ(settingsInfoCalls().back(), "showSettingsInfo 2");
}

TEST_F(MenuBar, ChosenPathOpensAgainAtTheNextRun) {
    failSafe();
    press({'P', 'f', '2'});
    ASSERT_EQ(mainMenu(kMenuRun), 311);
    // The pull-downs stay on the screen; the next run opens them at once.
    EXPECT_NE(rowWith("Project directory"), -1);
    EXPECT_NE(rowWith("COM2"), -1);
    // One key is enough, as the run goes on inside the innermost pull-down of the last path.
    press({'3'});
    EXPECT_EQ(mainMenu(kMenuRun), 312);
    // An Alt hotkey: the main loop closes everything and makes the letter
    // the pending key, which opens the letter's pull-down.
    press({kAltD});
    const int16_t command = mainMenu(kMenuRun);
    ASSERT_EQ(command, 1348);
    // The result is the code of the current item in the innermost pull-down, still 312 from the
    // run before, because the Alt hotkey chose no item.
    EXPECT_EQ(mainMenu(kMenuCloseAll), 312);
    EXPECT_EQ(rowWith("Project directory"), -1);
    EXPECT_EQ(rowWith("COM2"), -1);
    EXPECT_EQ(text(0, 0, 10), "FS-Project");
    // Subtracting 1280 turns 1348 back into 68, the letter D. The pushed key has to be read before
    // the scripted 'P': D opens "Documentation" and P then chooses 58 there. Read the other way
    // round, P would open the project pull-down.
    pushKey(static_cast<uint16_t>(command - 1280));
    press({'P'});
    EXPECT_EQ(mainMenu(kMenuRun), 58);
}

TEST_F(MenuBar, CloseHideAndShowRequests) {
    failSafe();
    press({'P', 'f', '2'});
    ASSERT_EQ(mainMenu(kMenuRun), 311);
    // Clears the page requests of the first run, so that the count at the end covers the close,
    // hide and show requests alone.
    plat::clearCallTrace();
    const int projectRow = rowWith("Project directory");
    const int portRow = rowWith("COM2");
    ASSERT_GT(projectRow, 0);
    ASSERT_GT(portRow, 0);

    // Hiding takes the windows off the screen but keeps the path: the code stays 311, and showing
    // brings the windows back on the same rows.
    EXPECT_EQ(mainMenu(kMenuHide), 311);
    EXPECT_EQ(console.rowText(0), std::string(80, ' '));
    EXPECT_EQ(rowWith("Project directory"), -1);
    EXPECT_EQ(rowWith("COM2"), -1);
    EXPECT_EQ(mainMenu(kMenuShow), 311);
    EXPECT_EQ(text(0, 0, 10), "FS-Project");
    EXPECT_EQ(rowWith("Project directory"), projectRow);
    EXPECT_EQ(rowWith("COM2"), portRow);

    // 6 closes the innermost window, down to the bar itself.
    EXPECT_EQ(mainMenu(kMenuCloseInnermost), 311);
    EXPECT_EQ(rowWith("COM2"), -1);
    EXPECT_EQ(rowWith("Project directory"), projectRow);
    EXPECT_EQ(mainMenu(kMenuCloseInnermost), 0);  // "Default settings" opens a pull-down
    EXPECT_EQ(rowWith("Project directory"), -1);
    EXPECT_EQ(text(0, 0, 10), "FS-Project");
    // This request finds just the bar open, so it adds no page request. The four counted below
    // come from hide, show, and the two closings before this one.
    EXPECT_EQ(mainMenu(kMenuCloseInnermost), 0);
    EXPECT_EQ(console.rowText(0), std::string(80, ' '));
    // Pull-down 1 has information page 1: each request that reached it
    // showed the page.
    EXPECT_EQ(settingsInfoCalls(),
              (std::vector<std::string>{"showSettingsInfo 1", "showSettingsInfo 1",
                                        "showSettingsInfo 1", "showSettingsInfo 1"}));

    // Without a current item the requests give 2000.
    mainMenuTable[0]->current = kNoItem;
    EXPECT_EQ(mainMenu(kMenuCloseAll), kNoItem);
    EXPECT_EQ(mainMenu(kMenuHide), kNoItem);
}

TEST_F(MenuBar, CloseAllLeavesTheBar) {
    failSafe();
    press({'P', 'f', '2'});
    ASSERT_EQ(mainMenu(kMenuRun), 311);
    // The code returned is that of the path as it was before closing. The records must also lose
    // their window handles, or a later run would take closed windows for open ones.
    EXPECT_EQ(mainMenu(kMenuCloseAll), 311);
    EXPECT_EQ(rowWith("Project directory"), -1);
    EXPECT_EQ(rowWith("COM2"), -1);
    EXPECT_EQ(text(0, 0, 10), "FS-Project");
    EXPECT_EQ(mainMenuTable[1]->window, kMenuWindowClosed);
    EXPECT_EQ(mainMenuTable[9]->window, kMenuWindowClosed);
    // Nothing opens again by itself.
    press({kEsc});
    EXPECT_EQ(mainMenu(kMenuRun), -1);
    EXPECT_EQ(rowWith("Project directory"), -1);
}

// The request is kMenuSwitchOption plus the item's code, and the item is looked for through the
// pull-downs below the bar. It gets state 2 and the others in its ring get 1. For 311, which is
// item 13, "2122" becomes "1211".
TEST_F(MenuBar, OptionRequestSwitchesTheGroup) {
    EXPECT_EQ(optionStates(9, 12, 15), "2122");  // as delivered
    mainMenu(kMenuSwitchOption + 311);
    EXPECT_EQ(optionStates(9, 12, 15), "1211");
    mainMenu(kMenuSwitchOption + 305);
    EXPECT_EQ(optionStates(9, 4, 5), "12");
    EXPECT_EQ(optionStates(9, 12, 15), "1211");
    mainMenu(kMenuSwitchOption + 204);  // pull-down 13, below pull-down 8
    EXPECT_EQ(optionStates(13, 13, 14), "21");
    mainMenu(kMenuSwitchOption + 331);  // pull-down 12
    EXPECT_EQ(optionStates(12, 8, 9), "12");
    // Switching options shows no information page.
    EXPECT_TRUE(settingsInfoCalls().empty());

    // Only shown items are reached: not behind a hidden item, not a hidden
    // item itself.
    enablePulldownItems(1, 0xFFFF, 0x0002);  // "Default settings" hidden
    mainMenu(kMenuSwitchOption + 310);
    EXPECT_EQ(optionStates(9, 12, 15), "1211");
    enablePulldownItems(1, 0xFFFF, 0x0003);
    // 0xEFFF lacks bit 12, which is the item COM1.
    enablePulldownItems(9, 0xEFFF, 0x0007);  // COM1 hidden
    mainMenu(kMenuSwitchOption + 310);
    EXPECT_EQ(optionStates(9, 12, 15), "1211");
    // The walk round the ring stops at the hidden item.
    mainMenu(kMenuSwitchOption + 313);
    EXPECT_EQ(optionStates(9, 12, 15), "1212");
    mainMenu(kMenuSwitchOption + 311);
    EXPECT_EQ(optionStates(9, 12, 15), "1211");
}

TEST_F(MenuBar, OptionsShowTheirMarksAndAreSwitchedByEnter) {
    failSafe();
    press({'P', 'f', '1'});
    EXPECT_EQ(mainMenu(kMenuRun), 310);
    EXPECT_EQ(optionStates(9, 12, 15), "2111");
    const int com1 = rowWith("ONLINE");
    ASSERT_GT(com1, 0);
    // The mark stands directly before the text. Finding the column this way keeps the test free of
    // the pull-down's position; COM4 is three rows below COM1.
    const int16_t column = static_cast<int16_t>(console.rowText(static_cast<int16_t>(com1)).find(" + ONLINE"));
    ASSERT_GT(column, 0);
    EXPECT_EQ(text(column, static_cast<int16_t>(com1 + 3), 3), " - ");
    // An open window shows a switch at once.
    mainMenu(kMenuSwitchOption + 313);
    EXPECT_EQ(text(column, static_cast<int16_t>(com1), 3), " - ");
    EXPECT_EQ(text(column, static_cast<int16_t>(com1 + 3), 30), " + " + std::string(23, ' ') + "COM4");
}

TEST_F(MenuBar, TooFewOrTooManyItemsOrTooNarrowGiveMinusOne) {
    // One shown item: no key is read.
    enablePulldownItems(0, 0x0020);
    EXPECT_EQ(mainMenu(kMenuRun), -1);
    enablePulldownItems(0, 0x0000);
    EXPECT_EQ(mainMenu(kMenuRun), -1);
    failSafe();

    // The parent must be as wide as the widest item plus the item count.
    struct Width {
        int16_t width;
        int16_t result;
    } widths[] = {{17, -1}, {18, 99}};
    for (const Width& w : widths) {
        // The variable carries the wanted level into setwindow and the new window's handle out of
        // it, so it has to be set afresh for each window.
        uint16_t parent = kWinOnTop;
        ASSERT_EQ(setwindow(&parent, 7, 0, 7, 0, 5, w.width, 3), 1);
        // A refused bar reads no keys. An 'e' queued for it would stay behind for the next run.
        if (w.result != -1) press({'e'});
        EXPECT_EQ(runMenuBar(kMenuModeBar, kMenuRun, static_cast<int16_t>(parent), mainMenuTable[0],
                             0, 0),
                  w.result)
            << w.width;
        // The bar stands inside the parent window, so it is closed before the parent. This also
        // clears the handle in the global record, which the next pass uses again.
        mainMenu(kMenuCloseInnermost);
        win_close(static_cast<int16_t>(parent));
    }

    // At most 30 items.
    static const char* const letters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K",
                                          "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
                                          "W", "X", "Y", "Z", "0", "1", "2", "3", "4"};
    for (int count : {31, 30}) {
        std::vector<PulldownItem> items;
        for (int i = 0; i < count; ++i)
            items.push_back({letters[i], static_cast<uint16_t>(i + 1), 0, 0, 0, 0, 0, kNoPulldown});
        // An item with an empty text ends the list, so the array needs one more entry than it has
        // items.
        items.push_back({"", 0, 0, 0, 0, 0, 0, kNoPulldown});
        // The record points into the vector's storage, so no item may be added from here on.
        PulldownRecord record{0, kMenuWindowClosed, 0, 0x70, 0x4F, 0x4F, 0x70, 0x70,
                              items.data(), nullptr, kMenuModeBar, 0, 0};
        // The correction is written back to the item and happens even for the 31 items that are
        // then refused, as the check after the run applies to both counts. With 30 items, 'f'
        // finds the sixth item through its corrected letter and returns its code 6.
        items[5].hotkey = 7;  // outside its text: the first letter instead
        if (count == 30) press({'f'});
        EXPECT_EQ(runMenuBar(kMenuModeBar, kMenuRun, 0, &record, 0, 0), count == 30 ? 6 : -1);
        EXPECT_EQ(items[5].hotkey, 0);
        // This record is not in mainMenuTable, so the close requests do not reach its window and
        // the test has to close it. A negative handle means none was opened.
        if (record.window >= 0) win_close(record.window);
    }

    // A pull-down without a shown item does not open.
    enablePulldownItems(3, 0);
    // 'i' moves to "Off-line" but no window appears, so the single Esc already acts on the bar and
    // ends the run.
    press({'i', kEsc});
    EXPECT_EQ(mainMenu(kMenuRun), -1);
    EXPECT_EQ(mainMenuTable[3]->window, kMenuWindowClosed);
    EXPECT_EQ(console.cellAt(19, 1).ch, ' ');
}

// The pull-down is 42 columns wide and 21 rows high, 19 items and two frame lines. At (70, 20) it
// would reach column 112 and row 41, so it is moved to 80 - 42 = 38 and 25 - 21 = 4. At (2, 3) it
// ends at 44 and 24 and stays where it was asked for.
TEST_F(MenuBar, PulldownIsMovedOntoTheScreen) {
    struct Case {
        int16_t column, row;
        bool fits;
    } cases[] = {{70, 20, false}, {2, 3, true}};
    for (const Case& c : cases) {
        PulldownRecord& record = *mainMenuTable[9];
        press({'1'});
        EXPECT_EQ(runMenuBar(kMenuModePulldown, kMenuRun, 0, &record, c.column, c.row), 310);
        WindowInfo info{};
        ASSERT_EQ(win_getInfo(record.window, &info), 1);
        EXPECT_EQ(info.width, 42);
        EXPECT_EQ(info.height, 21);  // 19 items, all shown
        if (c.fits) {
            EXPECT_EQ(info.x, c.column);
            EXPECT_EQ(info.y, c.row);
        } else {
            EXPECT_EQ(info.x + info.width, 80);
            EXPECT_EQ(info.y + info.height, 25);
        }
        EXPECT_EQ(console.cellAt(static_cast<int16_t>(info.x), static_cast<int16_t>(info.y)).ch, 201);
        // The record is global and runs here without a bar, so its window is closed by hand and
        // its handle reset. Otherwise the second case would start from the handle of a closed
        // window.
        win_close(record.window);
        record.window = kMenuWindowClosed;
    }
}

TEST_F(MenuBar, ReopenedPulldownFitsItsShownItems) {
    failSafe();
    press({'P', 'd'});
    ASSERT_EQ(mainMenu(kMenuRun), 21);
    WindowInfo info{};
    ASSERT_EQ(win_getInfo(mainMenuTable[1]->window, &info), 1);
    // Twelve items are shown for kind 2, and with the two frame lines the height is 14. For kind 3
    // nine are shown, which gives 11.
    EXPECT_EQ(info.height, 14);
    EXPECT_EQ(text(1, 11, 13), "ST programmin");
    // The other program kind shows fewer items in the same pull-down.
    g_programKind = 3;
    applyProgramKind(3);
    // The project pull-down is still open from the last run, so 'd' is read inside it and no 'P'
    // is needed.
    press({'d'});
    ASSERT_EQ(mainMenu(kMenuRun), 21);
    ASSERT_EQ(win_getInfo(mainMenuTable[1]->window, &info), 1);
    EXPECT_EQ(info.height, 11);
    EXPECT_EQ(text(0, 0, 10), "ST-Project");
    EXPECT_EQ(rowWith("ST programming"), -1);
    EXPECT_EQ(rowWith("Comparison: linked"), -1);
    EXPECT_EQ(text(1, 8, 14), "FS programming");
    // The new window covers rows 1 to 11, the old one covered 1 to 14. The rows below the smaller
    // window must be blank again.
    EXPECT_EQ(console.cellAt(0, 12).ch, ' ');
    EXPECT_EQ(console.cellAt(0, 14).ch, ' ');
}

TEST_F(MenuBar, WindowThatCannotBeMadeGivesMinusTwo) {
    failSafe();
    // The loop starts at 1, so it makes kMaxWindows - 1 windows, after which the bar cannot get
    // one. The result -2 keeps this apart from -1, which also stands for leaving with Esc.
    for (int i = 1; i < kMaxWindows; ++i) {
        uint16_t handle = kWinLowestFreeLevel;
        ASSERT_EQ(setwindow(&handle, 7, 0, 7, 0, 0, 1, 1), 1);
    }
    EXPECT_EQ(mainMenu(kMenuRun), -2);
    EXPECT_EQ(mainMenuTable[0]->window, kMenuWindowClosed);
}

TEST_F(MenuBar, InformationPagesOfThePulldowns) {
    failSafe();
    press({'P', kEsc, 'i', kEsc, 'D', kEsc, kEsc});
    EXPECT_EQ(mainMenu(kMenuRun), -1);
    EXPECT_EQ(settingsInfoCalls(), (std::vector<std::string>{"showSettingsInfo 1",
                                                             "showSettingsInfo 2",
                                                             "showSettingsInfo 3"}));
    // Enter closes an open information window first.
    plat::clearCallTrace();
    // The flag is set by hand to stand for an open information window. Opening the pull-down then
    // requests page 0, which closes that window, before its own page 1.
    g_mainInfoWindowOpen = 1;
    press({'P', kEsc, kEsc});
    EXPECT_EQ(mainMenu(kMenuRun), -1);
    EXPECT_EQ(settingsInfoCalls(),
              (std::vector<std::string>{"showSettingsInfo 0", "showSettingsInfo 1"}));
}

TEST_F(MenuBar, HelpNumberFollowsTheCurrentItem) {
    failSafe();
    // Down moves to the second item, and Alt+D ends the run without choosing it. The help number
    // must therefore follow the highlight and not the chosen command.
    press({'i', kDown, kAltD});
    EXPECT_EQ(mainMenu(kMenuRun), 1348);
    EXPECT_EQ(g_currentHelpNumber, 1017);  // "Block editor"
}

TEST_F(MenuBar, ColoursComeFromTheRoles) {
    // At start the menus have the delivery colours.
    EXPECT_EQ(mainMenuTable[0]->selectedColour, g_colorMainMenuActive);
    EXPECT_EQ(mainMenuTable[0]->colour, g_colorMainMenuPassive);
    EXPECT_EQ(mainMenuTable[5]->hotkeyColour, g_colorPulldownActive);
    EXPECT_EQ(mainMenuTable[5]->colour, g_colorPulldownPassive);

    failSafe();
    press({'i', kAltD});
    ASSERT_EQ(mainMenu(kMenuRun), 1348);
    g_colorMainMenuActive = 0x2E;
    g_colorMainMenuPassive = 0x30;
    g_colorPulldownActive = 0x5A;
    g_colorPulldownPassive = 0x61;
    // Writes the changed globals into the records and draws nothing. Record 0, the bar, takes the
    // two main menu colours and the other records the pull-down colours. In each record the two
    // hotkey colours are the item colours exchanged.
    setMainMenuColors();
    for (int r = 0; r < kMainMenuRecords; ++r) {
        const PulldownRecord& m = *mainMenuTable[r];
        const uint16_t active = r == 0 ? 0x2E : 0x5A;
        const uint16_t passive = r == 0 ? 0x30 : 0x61;
        EXPECT_EQ(m.colour, passive) << r;
        EXPECT_EQ(m.selectedColour, active) << r;
        EXPECT_EQ(m.hotkeyColour, active) << r;
        EXPECT_EQ(m.selectedHotkeyColour, passive) << r;
        EXPECT_EQ(m.fifthColour, passive) << r;
    }
    // The open windows take the new colours at the next run.
    press({kAltD});
    ASSERT_EQ(mainMenu(kMenuRun), 1348);
    EXPECT_EQ(console.cellAt(0, 0).attr, 0x30);   // FS-Project
    EXPECT_EQ(console.cellAt(19, 0).attr, 0x2E);  // Off-line, selected
    EXPECT_EQ(console.cellAt(24, 0).attr, 0x30);  // its hotkey letter
    EXPECT_EQ(console.cellAt(19, 1).attr, 0x61);  // the frame
    EXPECT_EQ(console.cellAt(21, 2).attr, 0x5A);  // "Header editor", selected
    EXPECT_EQ(console.cellAt(20, 2).attr, 0x61);  // its hotkey letter
    EXPECT_EQ(console.cellAt(20, 3).attr, 0x5A);  // the B of "Block editor"
    EXPECT_EQ(console.cellAt(21, 3).attr, 0x61);
}

TEST_F(MenuBar, ProgramKindMasksShowTheCatalogueColumns) {
    // Shown (1) or hidden (0) items of the records that the program kinds
    // mask, as the catalogue's FS and ST columns give them.
    struct Column {
        // The strings are read by item index: character 0 belongs to item 0. In record 0, "101111"
        // hides "ST-Project" and "011111" hides "FS-Project".
        int record;
        const char* failSafe;
        const char* standard;
    } columns[] = {
        {0, "101111", "011111"},
        {1, "110111111100010011", "100111011000001011"},
        {8, "1111011111111111", "1110011111111110"},
        {9, "0011111111111111111", "0011111111111111101"},
    };
    for (uint16_t kind : {2, 3}) {
        applyProgramKind(kind);
        for (const Column& c : columns) {
            const char* expected = kind == 2 ? c.failSafe : c.standard;
            std::string shown;
            for (int i = 0; i < static_cast<int>(std::strlen(expected)); ++i)
                shown += (mainMenuTable[c.record]->items[i].code & kItemHidden) ? '0' : '1';
            EXPECT_EQ(shown, expected) << "kind " << kind << ", pull-down " << c.record;
            // The item behind the last character must be the empty end entry. An item added to the
            // catalogue without a new character in these columns fails here.
            EXPECT_STREQ(mainMenuTable[c.record]->items[std::strlen(expected)].text, "");
        }
    }
}

// The position of the hotkey letter: its first occurrence at the start of a
// word, else its first occurrence.
int decidedPosition(const char* text, char letter) {
    // The comparison is case-sensitive, and a word starts at position 0 or after a space. In
    // "Build KeYralink configuration" no word starts with Y, so the second rule applies and gives
    // 8.
    for (int i = 0; text[i] != '\0'; ++i)
        if (text[i] == letter && (i == 0 || text[i - 1] == ' ')) return i;
    const char* first = std::strchr(text, letter);
    return first ? static_cast<int>(first - text) : -1;
}

// The catalogue as built in: the records go back to their start state
// first, as earlier tests of this process hid items and switched options.
class MenuCatalogue : public testing::Test {
protected:
    // These tests read the tables without running a menu, so they need no console.
    void SetUp() override { testing_support::restoreMainMenu(); }
};

TEST_F(MenuCatalogue, RecordsItemsAndHotkeys) {
    struct Sample {
        const char* text;
        uint16_t code;
        uint16_t help;
    };
    struct Record {
        int record;
        int items;
        const char* letters;  // the hotkey letter of every item
        Sample first, last;
    } records[] = {
        {0, 6, "PPiDOE", {"FS-Project", 0, 1160}, {"Exit", 99, 1165}},
        {1, 18, "dLkhIoC2BaFFFmmsfr", {"Project directory", 21, 1010}, {"Default directory settings", 0, 1103}},
        {2, 19, "aidwrpStFlHgMOnyuxc", {"Main menu active", 120, 1013}, {"Restore colors from delivery version", 138, 1013}},
        {3, 7, "HBAwLSv", {"Header editor", 31, 1020}, {"Save allocation table", 12, 1001}},
        {4, 15, "OPFSDralitnwkbh", {"Select OB ", 151, 1045}, {"Print SB with internal blocks", 162, 1048}},
        {5, 5, "wEAMT", {"Print whole table", 170, 1060}, {"Print T and Z only", 174, 1065}},
        {6, 9, "012345POI", {"0, Select operands", 230, 1072}, {"Select Instructions", 238, 1068}},
        {7, 9, "012345ISe", {"0, Select operands", 270, 1072}, {"Select instructions", 278, 1068}},
        {8, 16, "boagFPmrcshfLdeY", {"Print block in STL", 0, 1080}, {"Build KeYralink configuration", 69, 1098}},
        {9, 19, "FFlgmnhdfoSA1234rwt", {"FREI", 300, 0}, {"Set online timeout", 314, 6829}},
        {10, 18, "ALMR12345withOPFSD", {"All blocks", 250, 1046}, {"Select DB", 255, 1045}},
        {11, 5, "OPFSD", {"Select OB ", 13, 1045}, {"Select DB ", 17, 1045}},
        {12, 16, "P1234567OABCDFGH", {"Project dir. : with name", 320, 1104}, {"H            : w/o name sort", 337, 1111}},
        {13, 15, "OPFSralitwkbhgd", {"Select OB", 191, 1040}, {"Print operands", 205, 1049}},
        {14, 11, "A12345OPFSD", {"All blocks ...  ", 240, 1046}, {"Select DB", 245, 1045}},
    };
    // A null pointer follows the last record, so the table can also be walked without knowing the
    // count.
    ASSERT_EQ(mainMenuTable[kMainMenuRecords], nullptr);
    for (const Record& r : records) {
        const PulldownRecord& menu = *mainMenuTable[r.record];
        const PulldownItem* items = menu.items;
        int count = 0;
        while (items[count].text[0] != '\0') ++count;
        // Both counts are asserted, as the loop below uses the same index for the items and the
        // letters and would run past the shorter one.
        ASSERT_EQ(count, r.items) << r.record;
        ASSERT_EQ(std::strlen(r.letters), static_cast<size_t>(count));
        EXPECT_STREQ(items[0].text, r.first.text);
        EXPECT_EQ(items[0].code, r.first.code) << r.record;
        EXPECT_EQ(items[0].helpNumber, r.first.help) << r.record;
        EXPECT_STREQ(items[count - 1].text, r.last.text);
        EXPECT_EQ(items[count - 1].code, r.last.code) << r.record;
        EXPECT_EQ(items[count - 1].helpNumber, r.last.help) << r.record;
        for (int i = 0; i < count; ++i) {
            const PulldownItem& item = items[i];
            EXPECT_EQ(item.hotkey, decidedPosition(item.text, r.letters[i])) << item.text;
            // Guards the next check, which reads the text at this position.
            ASSERT_LT(item.hotkey, static_cast<int>(std::strlen(item.text))) << item.text;
            EXPECT_EQ(item.text[item.hotkey], r.letters[i]) << item.text;
            EXPECT_EQ(item.flags, 0) << item.text;
            EXPECT_EQ(item.code & kItemHidden, 0) << item.text;
        }
        EXPECT_EQ(menu.current, 0);
        EXPECT_EQ(menu.window, kMenuWindowClosed);
    }
}

TEST_F(MenuCatalogue, PulldownsAndInformationPages) {
    struct Link {
        int record, item, opens;
    } links[] = {
        {0, 0, 1},  {0, 1, 1},  {0, 2, 3},   {0, 3, 8},  {1, 4, 10}, {1, 5, 14}, {1, 16, 9},
        {1, 17, 12}, {3, 4, 11}, {8, 0, 4},  {8, 1, 13}, {8, 2, 5},  {8, 8, 6},  {8, 9, 7},
        {9, 16, 2},
    };
    // Each link found must be in the list, and the number found must equal the list's length.
    // Together this shows that no listed link is missing from the records.
    int linked = 0;
    for (int r = 0; r < kMainMenuRecords; ++r) {
        const PulldownItem* items = mainMenuTable[r]->items;
        for (int i = 0; items[i].text[0] != '\0'; ++i) {
            if (items[i].opens == kNoPulldown) continue;
            ++linked;
            bool listed = false;
            for (const Link& l : links)
                listed = listed || (l.record == r && l.item == i && l.opens == items[i].opens);
            EXPECT_TRUE(listed) << r << ":" << i;
            // An item either opens a pull-down or gives a command. This is why a request that ends
            // on such an item returns 0.
            EXPECT_EQ(items[i].code, 0) << r << ":" << i;
        }
    }
    EXPECT_EQ(linked, static_cast<int>(std::size(links)));
    for (int r = 0; r < kMainMenuRecords; ++r) {
        // Pages 1 to 3 belong to the pull-downs of the project, "Off-line" and "Documentation".
        // The other records have 0, which means no page.
        const uint16_t page = r == 1 ? 1 : r == 3 ? 2 : r == 8 ? 3 : 0;
        EXPECT_EQ(mainMenuTable[r]->infoPage, page) << r;
    }
}

TEST_F(MenuCatalogue, OptionRingsCloseWithinTheirRecords) {
    // The delivered states of the option items, by record.
    struct States {
        int record;
        const char* states;
    } options[] = {
        {9, "0021212121122122000"},
        {12, "2121212121212121"},
        {13, "000000000000011"},
    };
    for (int r = 0; r < kMainMenuRecords; ++r) {
        const PulldownItem* items = mainMenuTable[r]->items;
        int count = 0;
        while (items[count].text[0] != '\0') ++count;
        const char* expected = nullptr;
        for (const States& s : options)
            if (s.record == r) expected = s.states;
        for (int i = 0; i < count; ++i) {
            // A record without a string in the table above must hold no options at all, so an
            // option added to another record fails here.
            EXPECT_EQ(items[i].optionState, expected ? expected[i] - '0' : 0) << r << ":" << i;
            if (items[i].optionState == 0) continue;
            EXPECT_EQ(items[i].opens, kNoPulldown);
            // Round the ring back to the item, through option items only.
            int at = items[i].partner;
            int steps = 1;
            while (at != i && steps <= count) {
                // Both assertions come before the next link is read, because a partner outside the
                // record would index past its items.
                ASSERT_LT(at, count) << r << ":" << i;
                ASSERT_NE(items[at].optionState, 0) << r << ":" << i;
                at = items[at].partner;
                ++steps;
            }
            EXPECT_EQ(at, i) << r << ":" << i;
        }
    }
}

TEST_F(MenuCatalogue, HelpNumbersCanBeWalked) {
    int items = 0;
    int free = 0;
    forEachPulldownHelpNumber([&](uint16_t record, uint16_t item, uint16_t help) {
        ++items;
        EXPECT_EQ(mainMenuTable[record]->items[item].helpNumber, help);
        // A help number of 0 marks a free item, such as "FREI" in record 9. The walk has to report
        // these too, or the total of 188 items would not be reached.
        if (help == 0) ++free;
    });
    // Every item of the catalogue is visited; only the free items have none.
    EXPECT_EQ(items, 6 + 18 + 19 + 7 + 15 + 5 + 9 + 9 + 16 + 19 + 18 + 5 + 16 + 15 + 11);
    EXPECT_EQ(free, 6);
}

}  // namespace
