#pragma once

#include <memory>
#include <string>

namespace bb {

// A bounce material shared by colliders: friction and bounciness (restitution). Colliders hold
// it by shared pointer, so every ball of a template shares one instance. Box2D mixes the values
// of two touching colliders as Unity's 2D physics does: friction is the geometric mean, bounce
// the larger of the two. A collider without a material uses Default() (friction 0.4, no bounce).
// Values are read when a collider builds its fixtures; assign the material again to apply a
// changed one.
class PhysicsMaterial2D {
public:
    static constexpr float kDefaultFriction = 0.4f;

    PhysicsMaterial2D() = default;
    PhysicsMaterial2D(std::string name, float friction, float bounciness);

    const std::string& GetName() const { return mName; }
    float GetFriction() const { return mFriction; }
    float GetBounciness() const { return mBounciness; }

    // "Materials/Ball" -> resources/Materials/Ball.json {"friction": f, "bounciness": b}, loaded
    // once and cached for the run. Null (logged) when the file is missing or unreadable; a bad
    // value is logged and replaced by its default.
    static std::shared_ptr<const PhysicsMaterial2D> Load(const std::string& resourcePath);
    static const std::shared_ptr<const PhysicsMaterial2D>& Default();
    static void ClearCache();

private:
    std::string mName = "Default";
    float mFriction = kDefaultFriction;
    float mBounciness = 0.0f;
};

} // namespace bb
