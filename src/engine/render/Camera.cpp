/*
 * Keeps the enabled cameras in one list and converts between screen pixels and world units around
 * the camera object's position. Both conversions use the same scale, so each undoes the other.
 */
#include "engine/render/Camera.h"

#include "engine/core/FieldBinder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Input.h"

#include <algorithm>
#include <vector>

namespace bb {

namespace {
std::vector<Camera*>& Cameras()
{
    static std::vector<Camera*> cameras;
    return cameras;
}
} // namespace

void Camera::BindFields(FieldBinder& b)
{
    b.Bind("orthographicSize", orthographicSize);
    b.Bind("backgroundColor", backgroundColor);
}

void Camera::OnEnable() { Cameras().push_back(this); }
// A camera that is enabled again joins at the back, so another one may have become the main camera
// meanwhile.
void Camera::OnDisable() { std::erase(Cameras(), this); }

Camera* Camera::Main() { return Cameras().empty() ? nullptr : Cameras().front(); }

// At the default size this is 6.4 * 2 / 1280 = 0.01.
float Camera::WorldUnitsPerPixel() const { return orthographicSize * 2.0f / static_cast<float>(Screen::kHeight); }

// At the default size pixel (720, 1280) lands at (+3.6, +6.4) from the camera; z passes through
// unchanged.
Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const
{
    const Vector3 c = GetGameObject()->GetWorldPosition();
    const float k = WorldUnitsPerPixel();
    return {c.x + (screen.x - Screen::kWidth * 0.5f) * k, c.y + (screen.y - Screen::kHeight * 0.5f) * k, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const
{
    const Vector3 c = GetGameObject()->GetWorldPosition();
    const float k = WorldUnitsPerPixel();
    return {(world.x - c.x) / k + Screen::kWidth * 0.5f, (world.y - c.y) / k + Screen::kHeight * 0.5f, world.z};
}

} // namespace bb
