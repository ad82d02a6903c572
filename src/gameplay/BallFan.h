#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace bb {

class TweenAnimation;

// A turning fan decoration of the field; its rotation is an animation prepared in the layout.
class BallFan : public Component {
    BB_COMPONENT(BallFan)
public:
    Ref<TweenAnimation> mFanRotateAnim;

    void StartRotate();
    void StopRotate();

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
