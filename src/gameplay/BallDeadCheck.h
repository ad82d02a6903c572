#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace bb {

class UIGame;

// The dead zone's trigger area: a flying ball that falls into it is lost.
class BallDeadCheck : public Component {
    BB_COMPONENT(BallDeadCheck)
public:
    Ref<UIGame> uiGame;

    void OnTriggerEnter2D(Collider2D* other) override;
    void BindFields(FieldBinder& b) override;
};

} // namespace bb
