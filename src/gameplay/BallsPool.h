#pragma once

#include "common/Singleton.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

#include <vector>

namespace bb {

class Ball;

// The reserve of idle balls every game draws from: parks balls in rows of eleven, 50 UI units
// apart, above `mBallsAnchor` with their gravity off, and releases them in batches (creating
// more when it runs short). Nothing returns a ball to the reserve; released balls belong to the
// game. The single instance, placed in the main scene.
class BallsPool : public Component, public Singleton<BallsPool> {
    BB_COMPONENT(BallsPool)
public:
    static constexpr int kInitialBalls = 50;
    static constexpr int kColumns = 11;
    static constexpr float kSpacing = 50.0f;

    Ref<GameObject> mBallsAnchor;
    std::vector<Ref<Ball>> mBalls;

    void AddOneBall(Ball* ball);
    // Makes sure the reserve holds at least `count` balls, creating the missing ones, each in a
    // place of its own (see the source). A game calls it before releasing its opening set.
    void Prepare(int count);
    // `num` balls of `rank` (clamped to 1..10) from the front of the reserve, gravity on.
    std::vector<Ref<Ball>> ReleaseBalls(int num, int rank);
    // A new ball under the anchor, not in the reserve list (the tools' copies).
    Ball* CreateOneBall();
    int GetCount() const { return static_cast<int>(mBalls.size()); }

    void BindFields(FieldBinder& b) override;
    void Awake() override;

private:
    GameObject* Anchor();
    // Parks `ball` at the n-th place of the grid (n from 1), gravity off.
    void Park(Ball& ball, int n);
};

} // namespace bb
