/*
 * Maps a tween's linear time fraction to an eased one through closed formulas, and turns the curve
 * names of layouts into enum values. Both entry points are stateless. A new curve needs a case in
 * the switch and a row in the name table, since neither is derived from the other.
 */
#include "engine/tween/TweenEase.h"

#include "engine/core/Math.h"

#include <array>
#include <cmath>
#include <utility>

namespace bb {

namespace {
constexpr float kBack = 1.70158f;

// Four parabolas joined where they reach 1: since n equals d squared, n*t*t is 1 at t = 1/d, and
// the later arcs dip to 0.75, 0.9375 and 0.984375 before coming back to 1.
float OutBounce(float t)
{
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d)
        return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}
} // namespace

float TweenEase::Evaluate(Ease ease, float t)
{
    t = math::Clamp01(t);
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: { const float u = 1 - t; return 1 - u * u * u; }
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - 4 * (1 - t) * (1 - t) * (1 - t);
    case Ease::InSine: return 1 - std::cos(t * math::kPi / 2);
    case Ease::OutSine: return std::sin(t * math::kPi / 2);
    case Ease::InOutSine: return -(std::cos(math::kPi * t) - 1) / 2;
    case Ease::InBack: return t * t * ((kBack + 1) * t - kBack);
    // At t = 0.5, u is -0.5 and the result is about 1.088: past the target, before settling on 1
    // at t = 1.
    case Ease::OutBack: { const float u = t - 1; return u * u * ((kBack + 1) * u + kBack) + 1; }
    case Ease::InOutBack: {
        constexpr float s = kBack * 1.525f;
        if (t < 0.5f) { const float u = 2 * t; return 0.5f * (u * u * ((s + 1) * u - s)); }
        const float u = 2 * t - 2;
        return 0.5f * (u * u * ((s + 1) * u + s) + 2);
    }
    case Ease::OutBounce: return OutBounce(t);
    }
    // Reached by a value outside the enumerators, which then moves linearly.
    return t;
}

bool TweenEase::Parse(std::string_view name, Ease& out)
{
    static constexpr std::array<std::pair<std::string_view, Ease>, 14> kNames = {{
        {"Linear", Ease::Linear},       {"InQuad", Ease::InQuad},       {"OutQuad", Ease::OutQuad},
        {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},     {"OutCubic", Ease::OutCubic},
        {"InOutCubic", Ease::InOutCubic}, {"InSine", Ease::InSine},     {"OutSine", Ease::OutSine},
        {"InOutSine", Ease::InOutSine}, {"InBack", Ease::InBack},       {"OutBack", Ease::OutBack},
        {"InOutBack", Ease::InOutBack}, {"OutBounce", Ease::OutBounce},
    }};
    for (const auto& [n, e] : kNames)
        if (n == name) {
            out = e;
            return true;
        }
    return false;
}

} // namespace bb
