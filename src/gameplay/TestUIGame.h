#pragma once

#include "gameplay/UIGame.h"

namespace bb {

// A game screen for tuning shots by hand: no volleys are fired; TestShoot fires the front ball
// of the lane once at `mTestRadAndVolecity` (x: angle in degrees, y: speed). The game's screens
// do not use it.
class TestUIGame : public UIGame {
    BB_COMPONENT(TestUIGame)
public:
    Vector2 mTestRadAndVolecity{45, 3};

    void AutoShootBall() override {}
    void TestShoot();

    void BindFields(FieldBinder& b) override;
};

} // namespace bb
