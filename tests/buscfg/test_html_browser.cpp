// The bus documentation of the fixture project in a real browser: headless
// Chromium reads the golden document, shows every text as written (markup
// in the data stays text and never runs) and takes a picture of the page
// for the reviewer, made beside the golden file on each run (not kept in
// the sources: the browser draws it a little differently from machine to
// machine).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "browser.h"
#include "testpaths.h"

namespace {

using namespace testing_support;

std::string goldenFile(const std::string& name) {
    return std::string(ZLKVG_SOURCE_DIR) + "/tests/buscfg/golden/" + name;
}

TEST(HtmlInBrowser, TheFixtureDocumentShowsItsTextsAsWritten) {
    ASSERT_TRUE(std::filesystem::exists(kChromium)) << "install the test packages (scripts/install-deps.sh)";
    const std::string page = "file://" + goldenFile("html_fixture.htm");
    std::string dom;
    ASSERT_TRUE(runHeadlessChromium({"--dump-dom", page}, dom)) << dom;
    // The document's texts as the browser holds them, serialised again.
    for (const char* text : {"Kessel &amp; Brand - Optrix", "Pump \"north\" \xC3\xA4", "Valve &lt;B&gt;",
                             "Inputs \xC3\x96l &amp; \xC3\x9F", "Logic &lt;one&gt;", "<title>/work/K&amp;K &lt;\"x\"</title>",
                             "project&nbsp;:&nbsp;/work/K&amp;K &lt;\"x\"", "&lt;script&gt;",
                             "Gr\xC3\xBCn &amp; \"gut\""}) {
        SCOPED_TRACE(text);
        EXPECT_NE(dom.find(text), std::string::npos);
    }
    EXPECT_EQ(dom.find("<script"), std::string::npos) << "a user text became markup";
    EXPECT_NE(dom.find("<h2>Alarms</h2>"), std::string::npos);

    const std::string picture = goldenFile("html_fixture.png");
    std::filesystem::remove(picture);
    std::string ignored;
    ASSERT_TRUE(runHeadlessChromium({"--screenshot=" + picture, "--window-size=1280,2600", page}, ignored));
    EXPECT_GT(std::filesystem::file_size(picture), 1000u);
}

}  // namespace
