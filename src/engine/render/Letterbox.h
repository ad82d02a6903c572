#pragma once

#include "engine/core/Math.h"

namespace bb {

// Where the 720 x 1280 game view sits in an output of another size: scaled uniformly to fit and
// centred, with bars on the two sides that are too long. Output pixels have their origin at the
// top left; game-view (screen) points have theirs at the bottom left.
struct Letterbox {
    float scale = 1;   // output pixels per game-view pixel
    float offsetX = 0; // output pixels left of the view
    float offsetY = 0; // output pixels above the view
    int outputWidth = 0;
    int outputHeight = 0;

    static Letterbox Fit(int outputWidth, int outputHeight);

    // An output pixel to a game-view point (may lie outside the view, in a bar).
    Vector2 OutputToScreen(Vector2 output) const;
    Vector2 ScreenToOutput(Vector2 screen) const;
    // A window point (what mouse events report) to a game-view point; on high-DPI displays the
    // window's points and the output's pixels differ by the display scale.
    Vector2 WindowToScreen(Vector2 window, int windowWidth, int windowHeight) const;
    // The initial window size for a desktop of this usable size: 85 % of its height, portrait.
    static void InitialWindowSize(int desktopWidth, int desktopHeight, int& width, int& height);
};

} // namespace bb
