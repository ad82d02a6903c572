#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <string>
#include <vector>

namespace bb {

// Physics demo: put on a trigger area, it drops `mBallCount` balls from above it, one every
// `mInterval` seconds at a random x (bb::Random, so a seeded run replays exactly), and counts the
// balls that enter its area.
class DemoSpawner : public Component {
    BB_COMPONENT(DemoSpawner)
public:
    int mBallCount = 40;
    float mInterval = 0.1f;
    Vector2 mSpawnPosition{0, 5};
    float mSpread = 1.5f;
    float mBallRadius = 0.2f;
    int mBallLayer = 9;
    std::string mBallMaterial = "Materials/Ball";

    int GetSpawned() const { return mSpawned; }
    // Trigger enters of balls (a ball bounced back up enters again) and distinct balls that passed.
    int GetEntered() const { return mEntered; }
    int GetBallsThrough() const { return static_cast<int>(mThrough.size()); }

    void BindFields(FieldBinder& b) override;
    void Start() override;
    void OnTriggerEnter2D(Collider2D* other) override;

private:
    Routine DropBalls();
    GameObject* SpawnBall(int index);

    int mSpawned = 0;
    int mEntered = 0;
    std::vector<ObjectId> mThrough;
};

} // namespace bb
