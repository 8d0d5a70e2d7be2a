// What printing takes from the platform layer: the devices of the printer
// ports, and the shapes of the line-drawing characters that the standard
// printer draws (written out here by hand from the characters' pictures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/printer.h"
#include "platform/printer_pdf.h"
#include "printout.h"

namespace {

using testing_support::ScopedEnv;

// Two independent lookups are checked here: a printer port number to its device path, and a
// character code to its drawing shape. The port path depends on environment variables, so the
// scoped settings must live until the calls are done. The shape test compares hand-written rows
// first, then probes codes without a shape, then sweeps 179 to 218, which reaches the line
// characters the table leaves out. Input without a match gives an empty string from one lookup and
// a null pointer from the other.
TEST(PrinterPorts, MapToTheLineDevicesUnlessTheEnvironmentNamesOthers) {
    ScopedEnv lpt1("ZLKVG_LPT1", std::nullopt);
    ScopedEnv lpt2("ZLKVG_LPT2", "/dev/usb/lp0");
    ScopedEnv lpt3("ZLKVG_LPT3", "");
    // Without a setting, port n is device n - 1: port 1 gives /dev/lp0, port 3 gives /dev/lp2.
    EXPECT_EQ(plat::printerPortPath(1), "/dev/lp0");
    EXPECT_EQ(plat::printerPortPath(2), "/dev/usb/lp0");
    EXPECT_EQ(plat::printerPortPath(3), "/dev/lp2");  // empty: the default
    // Ports count from 1 to 3; the numbers on either side give an empty path.
    EXPECT_EQ(plat::printerPortPath(0), "");
    EXPECT_EQ(plat::printerPortPath(4), "");
}

TEST(LineDrawingShapes, FollowTheCharactersPictures) {
    // An arm holds its number of strokes: 0 none, 1 single, 2 double, so 181 is {1, 1, 2, 0}. The
    // block value is a set of bits: the full block is upper and lower together.
    struct Shape {
        int up, down, left, right, shade, block;
    };
    const struct {
        uint8_t code;
        const char* picture;
        Shape shape;
    } cases[] = {
        {176, "light shade", {0, 0, 0, 0, 1, 0}},
        {178, "dark shade", {0, 0, 0, 0, 3, 0}},
        {179, "vertical", {1, 1, 0, 0, 0, 0}},
        {180, "vertical and left", {1, 1, 1, 0, 0, 0}},
        {181, "vertical, double left", {1, 1, 2, 0, 0, 0}},
        {186, "double vertical", {2, 2, 0, 0, 0, 0}},
        {187, "double down and left", {0, 2, 2, 0, 0, 0}},
        {191, "down and left", {0, 1, 1, 0, 0, 0}},
        {192, "up and right", {1, 0, 0, 1, 0, 0}},
        {195, "vertical and right", {1, 1, 0, 1, 0, 0}},
        {196, "horizontal", {0, 0, 1, 1, 0, 0}},
        {197, "cross", {1, 1, 1, 1, 0, 0}},
        {201, "double down and right", {0, 2, 0, 2, 0, 0}},
        {205, "double horizontal", {0, 0, 2, 2, 0, 0}},
        {206, "double cross", {2, 2, 2, 2, 0, 0}},
        {207, "single up, double horizontal", {1, 0, 2, 2, 0, 0}},
        {215, "double vertical, single horizontal", {2, 2, 1, 1, 0, 0}},
        {216, "single vertical, double horizontal", {1, 1, 2, 2, 0, 0}},
        {217, "up and left", {1, 0, 1, 0, 0, 0}},
        {218, "down and right", {0, 1, 0, 1, 0, 0}},
        {219, "full block", {0, 0, 0, 0, 0, plat::kBlockUpper | plat::kBlockLower}},
        {220, "lower half", {0, 0, 0, 0, 0, plat::kBlockLower}},
        {221, "left half", {0, 0, 0, 0, 0, plat::kBlockLeft}},
        {222, "right half", {0, 0, 0, 0, 0, plat::kBlockRight}},
        {223, "upper half", {0, 0, 0, 0, 0, plat::kBlockUpper}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const plat::LineDrawingShape* s = plat::lineDrawingShape(c.code);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ((std::vector<int>{s->up, s->down, s->left, s->right, s->shade, s->block}),
                  (std::vector<int>{c.shape.up, c.shape.down, c.shape.left, c.shape.right,
                                    c.shape.shade, c.shape.block}));
    }
    // 175 and 224 lie directly outside the drawn codes 176 to 223.
    for (int code : {0, 32, 164, 175, 224, 255})
        EXPECT_EQ(plat::lineDrawingShape(static_cast<uint8_t>(code)), nullptr) << code;
    // Every line character has arms that meet: at least two, or one
    // running through.
    for (int code = 179; code <= 218; ++code) {
        const plat::LineDrawingShape* s = plat::lineDrawingShape(static_cast<uint8_t>(code));
        ASSERT_NE(s, nullptr);
        // Counts sides, not strokes: 186 with up 2 and down 2 gives 2, the cross 197 gives 4.
        EXPECT_GE((s->up != 0) + (s->down != 0) + (s->left != 0) + (s->right != 0), 2) << code;
    }
}

}  // namespace
