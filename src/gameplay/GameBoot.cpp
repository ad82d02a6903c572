/*
 * Waits one frame, then shows the game screen if there is no home screen and the game is not
 * showing already.
 */
#include "gameplay/GameBoot.h"

#include "gameplay/UIGame.h"
#include "screens/UIControl.h"
#include "engine/core/Log.h"

namespace bb {

void GameBoot::Start() { StartRoutine(ShowGameWithoutHome()); }

Routine GameBoot::ShowGameWithoutHome()
{
    co_await WaitFrame{};
    UIControl* control = UIControl::gUIControl.Get();
    if (control && control->uiHome)
        co_return;
    // The controller's game screen goes first; UIGame::Current() serves when the controller or its
    // reference is absent.
    UIDialog* game = control && control->uiGame ? control->uiGame.Get() : UIGame::Current();
    if (!game) {
        Log::Warn("GameBoot: no game screen to start");
        co_return;
    }
    if (!game->IsShow())
        game->Show(true);
}

} // namespace bb
