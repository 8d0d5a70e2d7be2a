// The single-line box characters of the console code page (850), as the
// window library writes them.
#pragma once

namespace box {
inline constexpr char kTopLeft = '\xDA';      // ┌
inline constexpr char kTopRight = '\xBF';     // ┐
inline constexpr char kBottomLeft = '\xC0';   // └
inline constexpr char kBottomRight = '\xD9';  // ┘
inline constexpr char kHorizontal = '\xC4';   // ─
inline constexpr char kVertical = '\xB3';     // │
inline constexpr char kLeftTee = '\xB4';      // ┤
inline constexpr char kRightTee = '\xC3';     // ├
inline constexpr char kUpTee = '\xC1';        // ┴
inline constexpr char kDownTee = '\xC2';      // ┬
inline constexpr char kCross = '\xC5';        // ┼
}  // namespace box
