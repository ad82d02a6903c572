#pragma once

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace bb {

// Start-up of the main scene while it has no home screen: one frame after the UI controller has
// hidden every screen, it shows the game screen, so the scene starts straight into a game. With
// a home screen in the scene it does nothing (the controller shows the home screen).
class GameBoot : public Component {
    BB_COMPONENT(GameBoot)
public:
    void Start() override;

private:
    Routine ShowGameWithoutHome();
};

} // namespace bb
