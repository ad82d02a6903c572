#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace bb {

class UIGame;

// The collector's trigger area: a flying ball that enters it has its physics switched off,
// plays the collect sound and is scored and carried back by the game.
class BallCollector : public Component {
    BB_COMPONENT(BallCollector)
public:
    Ref<UIGame> uiGame;

    void OnTriggerEnter2D(Collider2D* other) override;
    void BindFields(FieldBinder& b) override;
};

} // namespace bb
