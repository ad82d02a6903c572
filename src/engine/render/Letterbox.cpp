/*
 * Fits the fixed game view into an output of any size and converts points between the two. Fit
 * computes the scale and offsets that the conversions share; WindowToScreen goes through output
 * pixels first.
 */
#include "engine/render/Letterbox.h"

#include "engine/core/Input.h"

#include <algorithm>

namespace bb {

Letterbox Letterbox::Fit(int outputWidth, int outputHeight)
{
    Letterbox l;
    // At least one pixel per side keeps scale above zero, as OutputToScreen divides by it.
    l.outputWidth = std::max(outputWidth, 1);
    l.outputHeight = std::max(outputHeight, 1);
    const float sx = static_cast<float>(l.outputWidth) / Screen::kWidth;
    const float sy = static_cast<float>(l.outputHeight) / Screen::kHeight;
    // The smaller ratio makes both sides fit: 1080 x 2400 gives 1.5 and 1.875, so scale is 1.5,
    // offsetX 0 and offsetY 240.
    l.scale = std::min(sx, sy);
    l.offsetX = (static_cast<float>(l.outputWidth) - Screen::kWidth * l.scale) * 0.5f;
    l.offsetY = (static_cast<float>(l.outputHeight) - Screen::kHeight * l.scale) * 0.5f;
    return l;
}

Vector2 Letterbox::OutputToScreen(Vector2 output) const
{
    return {(output.x - offsetX) / scale, Screen::kHeight - (output.y - offsetY) / scale};
}

Vector2 Letterbox::ScreenToOutput(Vector2 screen) const
{
    return {offsetX + screen.x * scale, offsetY + (Screen::kHeight - screen.y) * scale};
}

Vector2 Letterbox::WindowToScreen(Vector2 window, int windowWidth, int windowHeight) const
{
    const float kx = windowWidth > 0 ? static_cast<float>(outputWidth) / static_cast<float>(windowWidth) : 1.0f;
    const float ky = windowHeight > 0 ? static_cast<float>(outputHeight) / static_cast<float>(windowHeight) : 1.0f;
    return OutputToScreen({window.x * kx, window.y * ky});
}

void Letterbox::InitialWindowSize(int desktopWidth, int desktopHeight, int& width, int& height)
{
    if (desktopWidth <= 0 || desktopHeight <= 0) {
        width = 450;
        height = 800;
        return;
    }
    // Integer arithmetic rounds down: a 600 x 1200 desktop gives 573 x 1020, which exceeds 570
    // wide, so it becomes 570 x 1013.
    height = std::max(320, desktopHeight * 85 / 100);
    width = height * Screen::kWidth / Screen::kHeight;
    if (width > desktopWidth * 95 / 100) {
        width = std::max(180, desktopWidth * 95 / 100);
        height = width * Screen::kHeight / Screen::kWidth;
    }
}

} // namespace bb
