#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace bb {

class PhysicsMaterial2D;
class Rigidbody2D;
class SpriteRenderer;
class TrailRenderer;
struct Sprite;

// One ball: a face sprite, a trail and, while it moves under physics, a circle collider and a
// body. Its rank (1..10) picks its picture, its trail colour and what it scores; a double ball
// is drawn 1.3 times larger and scores twice; a copy (spawned by a tool) cannot be ranked up
// until it has been shot. The ball changes only its own look and physics; which list of the
// game it belongs to is the game's business. Balls are scene objects made from "Prefabs/Ball".
class Ball : public Component {
    BB_COMPONENT(Ball)
public:
    static constexpr const char* kTemplate = "Prefabs/Ball";
    static constexpr int kMinRank = 1;
    static constexpr int kMaxRank = 10;
    static constexpr float kDoubleScale = 1.3f;
    // The trail colour of each rank (entry rank - 1).
    static const std::array<Color, 10>& RankColors();

    // Body settings of a ball in motion.
    std::string mMaterial = "Materials/Ball";
    Ref<SpriteRenderer> mFace;
    Ref<TrailRenderer> mTrail;
    int mRank = 1;
    bool isDouble = false;
    bool isCopy = false;
    Vector2 mVelocity;
    bool mGetReady = false;
    std::array<Color, 10> mBallColors{};
    std::vector<std::vector<std::shared_ptr<const Sprite>>> mSkins;

    // A new ball from the template on LayerBall, initialised; null (logged) without a template.
    static Ball* Creat(GameObject* parent = nullptr);
    // The ball of `object` if it is on LayerFlyBall (what the field's contact handlers take),
    // resp. on LayerBall (what the funnel's filter takes); null otherwise.
    static Ball* FlyingBallOf(GameObject* object);
    static Ball* RestingBallOf(GameObject* object);

    void Init();
    void InitForCopy(int rank);
    void SetRank(int rank);
    int GetRank() const { return mRank; }
    void SetRankUp();
    void SetRankDouble();
    void SetBallDouble(float diff);
    void UpdateState();
    void InactivePhysics();
    void ActivePhysics();
    void FreezeBall();
    void UnfreezeBall();
    bool GetBallState() const { return mGetReady; }
    void SetBallState(bool isReady) { mGetReady = isReady; }
    void OpenTrail();
    void CloseTrail();

    // The trail's start colour (the rank colour), as the tools and texts show it.
    Color GetTrailColor() const;
    Rigidbody2D* GetBody() const;
    Vector2 GetBodyVelocity() const;
    void SetBodyVelocity(Vector2 velocity);
    void SetGravityScale(float scale);

    void BindFields(FieldBinder& b) override;
    void Awake() override;

    // Where the body was at the last rest check while lost (the game holds a lost ball still
    // once it stops moving).
    Vector2 mRestCheckPosition{1e9f, 1e9f};
    // Its current flight, as the game watches it: the game's flight clock (frames of play) when
    // it was launched or last came off the board, and how often the board has bounced it since
    // it was launched.
    uint64_t mAirSince = 0;
    int mBoardBounces = 0;

private:
    void EnsureCreated();
    bool mCreated = false;
    // The body last found on the object: balls are asked for it many times a frame, and a
    // search through the object's components is the slow part of that.
    mutable Ref<Rigidbody2D> mBody;
};

} // namespace bb
