/*
 * On a touch by an accepted ball, plays the sound, shows the tip and star, then pays the coins and
 * counts them for the target. The progress display is refreshed last so that it includes the new
 * counts.
 */
#include "gameplay/BallAddCoin.h"

#include "gameplay/Ball.h"
#include "gameplay/FlyStar.h"
#include "gameplay/GameRunStats.h"
#include "gameplay/Speaker.h"
#include "gameplay/UIGame.h"
#include "data/DataGameTarget.h"

namespace bb {

namespace {
constexpr int kGetStarsTarget = 8;
} // namespace

void BallAddCoin::OnTriggerEnter2D(Collider2D* other)
{
    Ball* ball = TouchingBall(other, false);
    if (!ball)
        return;
    GameRunStats::OnToolTouched(GameRunStats::Tool::AddCoin);
    if (Speaker* speaker = Speaker::Get())
        speaker->PlayHitCoin();
    ShowTipText(ball);
    const int coins = ball->isDouble ? 2 : 1;
    UIGame* game = UIGame::Current();
    if (game)
        game->AddCoins(coins);
    // The target is checked once per coin, so a double ball counts twice. This runs even when
    // there is no current game to receive the coins.
    if (DataGameTarget* targets = DataGameTarget::Instance())
        for (int i = 0; i < coins; ++i)
            targets->CheckGameTargetOut(kGetStarsTarget);
    if (game)
        game->UpdateTargetProgress();
}

void BallAddCoin::ShowTipText(Ball* ball)
{
    BallTool::ShowTipText(ball);
    if (FlyStar* star = FlyStar::Creat())
        star->Init(TipParent());
}

Routine BallAddCoin::ShowShortProgress() { return CountDown(kProgressSteps, kShortProgressStep); }

} // namespace bb
