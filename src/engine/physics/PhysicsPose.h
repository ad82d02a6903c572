#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

#include <algorithm>
#include <cstdint>

namespace bb {

// An object's world pose as the physics code reads and writes it. The physics sync compares poses
// exactly (a changed pose means code moved the object), so every reader uses these same formulas.
// `ParentFrame` caches one parent's world transform: balls share their parent, and nothing can
// move a parent while the world syncs, so consecutive objects under it reuse the matrix.
class ParentFrame {
public:
    void Use(const GameObject* parent)
    {
        if (mValid && parent == mParent)
            return;
        mValid = true;
        mParent = parent;
        mHaveInverse = false;
        mChainStamp = 0;
        if (parent) {
            mMatrix = parent->GetWorldMatrix();
            mRotation = parent->GetWorldRotation();
            mLossy = parent->GetLossyScale();
            for (const GameObject* p = parent; p; p = p->GetParent())
                mChainStamp = std::max(mChainStamp, p->GetTransformStamp());
        } else {
            mMatrix = Affine2D{};
            mRotation = 0;
            mLossy = {1, 1};
        }
    }
    void Invalidate() { mValid = false; }
    // The newest transform stamp of the parent and the nodes above it.
    uint64_t ChainStamp() const { return mChainStamp; }

    Vector2 WorldPosition(const GameObject& o) const
    {
        const Vector3 local = o.GetLocalPosition();
        return mParent ? mMatrix.Apply(local.XY()) : local.XY();
    }
    float WorldRotation(const GameObject& o) const { return o.GetLocalRotation() + mRotation; }
    Vector2 LossyScale(const GameObject& o) const
    {
        const Vector3 s = o.GetLocalScale();
        return {s.x * mLossy.x, s.y * mLossy.y};
    }
    // Local position that puts the object at `world` (its local z is kept).
    Vector3 LocalPositionFor(const GameObject& o, Vector2 world)
    {
        const float z = o.GetLocalPosition().z;
        if (!mParent)
            return {world.x, world.y, z};
        if (!mHaveInverse) {
            mInverse = mMatrix.Inverse();
            mHaveInverse = true;
        }
        const Vector2 local = mInverse.Apply(world);
        return {local.x, local.y, z};
    }
    float LocalRotationFor(float worldDegrees) const { return worldDegrees - mRotation; }

private:
    const GameObject* mParent = nullptr;
    bool mValid = false;
    bool mHaveInverse = false;
    Affine2D mMatrix;
    Affine2D mInverse;
    float mRotation = 0;
    Vector2 mLossy{1, 1};
    uint64_t mChainStamp = 0;
};

struct WorldPose2D {
    Vector2 position;
    float rotation = 0; // degrees
};

inline WorldPose2D ReadWorldPose(const GameObject& o)
{
    ParentFrame frame;
    frame.Use(o.GetParent());
    return {frame.WorldPosition(o), frame.WorldRotation(o)};
}

} // namespace bb
