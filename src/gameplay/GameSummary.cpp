#include "gameplay/GameSummary.h"

#include "gameplay/GameRunStats.h"
#include "gameplay/UIGame.h"
#include "data/DataGameTarget.h"
#include "data/DataUser.h"

#include <nlohmann/json.hpp>

namespace bb {

void GameSummary(nlohmann::json& out)
{
    UIGame* game = UIGame::Current();
    out["games"] = GameRunStats::Games();
    out["score"] = game ? game->GetScore() : 0;
    const DataUser* user = DataUser::Instance();
    out["best"] = user ? user->GetDataUser().bestScore : 0;
    out["coins"] = user ? user->GetDataUser().coins : 0;
    out["shots"] = GameRunStats::Shots();
    out["collected"] = GameRunStats::Collected();
    out["lost"] = GameRunStats::Lost();
    int inPlay = 0;
    if (game)
        for (const auto& ball : game->mPoolBalls)
            inPlay += ball ? 1 : 0;
    out["ballsInPlay"] = inPlay;
    const DataGameTarget* targets = DataGameTarget::Instance();
    const DataGameTargetSave* target = targets ? targets->mCurrentTarget() : nullptr;
    out["targetIndex"] = targets ? targets->mCurrentTargetIndex() : -1;
    out["targetAmount"] = target ? target->currentAmount : 0;
    out["lastGameOverFrame"] = GameRunStats::LastGameOverFrame();
}

} // namespace bb
