/*
 * Passes a touch on the guide to the bound game screen, or to the current one when none is bound.
 */
#include "gameplay/GameDragGuide.h"

#include "gameplay/UIGame.h"
#include "engine/core/FieldBinder.h"
#include "engine/ui/EventSystem.h"

namespace bb {

void GameDragGuide::BindFields(FieldBinder& b) { b.Bind("uiGame", uiGame); }

void GameDragGuide::OnEnable() { EventSystem::Ensure(); }

void GameDragGuide::OnPointerDown(PointerEventData&)
{
    if (UIGame* game = uiGame ? uiGame.Get() : UIGame::Current())
        game->ReadyToPaly();
}

} // namespace bb
