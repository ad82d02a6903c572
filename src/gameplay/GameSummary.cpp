/*
 * Gathers the state of play into one JSON object. The figures come from the run counters, the
 * current game screen, the user and target data and the UI controller. The screen, the data
 * objects and the controller may each be absent, and their entries then take fixed defaults
 * instead of being left out.
 */
#include "gameplay/GameSummary.h"

#include "gameplay/GameRunStats.h"
#include "gameplay/UIGame.h"
#include "data/DataGameTarget.h"
#include "data/DataUser.h"
#include "screens/UIControl.h"
#include "ui/BackKeyArbiter.h"
#include "ui/UIDialog.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace bb {

namespace {

// The dialogs on screen, bottom first: every active screen and pop-up by drawing order.
nlohmann::json OpenDialogs()
{
    nlohmann::json names = nlohmann::json::array();
    if (!Engine::Exists())
        return names;
    std::vector<UIDialog*> dialogs = Engine::Current().GetScene().FindComponents<UIDialog>();
    std::erase_if(dialogs, [](const UIDialog* d) { return !d->IsActiveAndEnabled(); });
    // DrawsAbove gets its arguments swapped: a dialog sorts first when the other one draws above
    // it, which puts the bottom one first.
    std::stable_sort(dialogs.begin(), dialogs.end(),
                     [](const UIDialog* a, const UIDialog* b) { return BackKeyArbiter::DrawsAbove(*b, *a); });
    for (const UIDialog* d : dialogs)
        names.push_back(d->GetClassName());
    return names;
}

} // namespace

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
    // Handles of destroyed balls turn empty but can stay in the list for a while, so the live ones
    // are counted instead of taking the list's size.
    if (game)
        for (const auto& ball : game->mPoolBalls)
            inPlay += ball ? 1 : 0;
    out["ballsInPlay"] = inPlay;
    const DataGameTarget* targets = DataGameTarget::Instance();
    const DataGameTargetSave* target = targets ? targets->mCurrentTarget() : nullptr;
    out["targetIndex"] = targets ? targets->mCurrentTargetIndex() : -1;
    out["targetAmount"] = target ? target->currentAmount : 0;
    out["lastGameOverFrame"] = GameRunStats::LastGameOverFrame();
    out["longestIdleFrames"] = GameRunStats::LongestIdleFrames();
    out["longestPlayFrames"] = GameRunStats::LongestPlayFrames();
    const UIControl* control = UIControl::gUIControl.Get();
    const UIDialog* top = control ? control->GetCurrentTopDialog() : nullptr;
    // The null is written explicitly, so the key is present even without a top dialog.
    out["top"] = top ? nlohmann::json(top->GetClassName()) : nlohmann::json(nullptr);
    out["open"] = OpenDialogs();
}

} // namespace bb
