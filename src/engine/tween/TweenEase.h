#pragma once

#include <string_view>

namespace bb {

// Easing curves of the tweens: t in 0..1 of the tween's time -> 0..1 of its way (the back
// curves overshoot, the bounce curve lands). Names as layouts write them: "Linear", "InQuad",
// "OutQuad", "InOutQuad", "InCubic", "OutCubic", "InOutCubic", "InSine", "OutSine",
// "InOutSine", "InBack", "OutBack", "InOutBack", "OutBounce".
enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack, InOutBack,
    OutBounce
};

class TweenEase {
public:
    static float Evaluate(Ease ease, float t);
    // False (and `out` unchanged) for an unknown name.
    static bool Parse(std::string_view name, Ease& out);
};

} // namespace bb
