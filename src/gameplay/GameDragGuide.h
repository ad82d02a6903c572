#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/PointerEvents.h"

namespace bb {

class UIGame;

// The drag guide's touch handler: the player's first touch on the guide starts play.
class GameDragGuide : public Component, public IPointerDownHandler {
    BB_COMPONENT(GameDragGuide)
public:
    Ref<UIGame> uiGame;

    void OnPointerDown(PointerEventData& e) override;
    void BindFields(FieldBinder& b) override;
    // The guide is the game screen's only touch target before play: it makes sure touches are
    // routed even in a scene without buttons.
    void OnEnable() override;
};

} // namespace bb
